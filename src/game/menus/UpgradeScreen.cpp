/*
 * Shows the attacks a player owns and those on sale, sorted into category tabs, and sells them for
 * XP. OnInputEvent opens and closes the screen by moving the menu manager's focus, and
 * OnInputMessage works only while the screen holds it. Open centres the layout, builds the rows
 * and reads the XP; Purchase changes the player first and then reads both back. Rows keep absolute
 * positions, so BuildList must run again when the origin, category or owned attacks change. Button
 * states double as picture indices.
 */
#include "menus/UpgradeScreen.h"

#include "combat/AttackData.h"
#include "combat/CommandMotion.h"
#include "combat/Player.h"
#include "core/GameGlobals.h"
#include "core/GameInput.h"
#include "core/InputFlags.h"
#include "core/TrackedNew.h"
#include "entities/EntityHandler.h"
#include "menus/Account.h"
#include "menus/AddXPCommand.h"
#include "menus/MenuColours.h"
#include "menus/MenuLayout.h"
#include "menus/MenuManager.h"

#include "interface/DisplaySettings.h"
#include "interface/IFont.h"
#include "interface/ISprite.h"
#include "platform/win32_window.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace
{
    constexpr float kRowSpacing = 39.0f;

    // The category tabs', then the purchase button's and the XP box's.
    static_assert(std::size(MenuLayout::kUpgradeTabWords) == UpgradeScreen::kCategories);
    const char* const kButtonWords[UpgradeScreen::kButtons] = {
        MenuLayout::kUpgradeTabWords[0], MenuLayout::kUpgradeTabWords[1], MenuLayout::kUpgradeTabWords[2],
        MenuLayout::kUpgradeTabWords[3], MenuLayout::kUpgradeTabWords[4], MenuLayout::kUpgradeTabWords[5],
        "purchase",                      "xp"};
    // Indexed by button state, so the order has to match the UBS values. The word "purchase" with
    // entry 1 gives "pics/upgrade_purchase_hovered.png".
    const char* const kStateSuffixes[4] = {"_inactive.png", "_hovered.png", "_active.png", "_active_hovered.png"};
    const char* const kBoxPictures[3] = {"pics/upgrade_background.png", "pics/upgrade_purchased.png",
                                         "pics/upgrade_available.png"};
    const D3DXVECTOR2 kPurchasedBoxOffset(75.0f, 70.0f);

    // The row pictures by InputMaskToIcon; the masks of entries 1 to 10 in order.
    const char* const kIconPictureNames[UpgradeScreen::kIconPictures] = {
        "pics/OHYEAH.bmp",      "keycombo_punch_small", "keycombo_kick_small", "keycombo_u_small",
        "keycombo_d_small",     "keycombo_l_small",     "keycombo_r_small",    "keycombo_ul_small",
        "keycombo_ur_small",    "keycombo_dl_small",    "keycombo_dr_small"};
    // Runs parallel to kIconPictureNames: a mask and its picture share an index. Entry 0 is the
    // picture for a mask with no match.
    const int kIconMasks[UpgradeScreen::kIconPictures] = {
        0,       INPUT_PUNCH,   INPUT_KICK,     INPUT_UP,       INPUT_DOWN,     INPUT_LEFT,
        INPUT_RIGHT, INPUT_UPLEFT, INPUT_UPRIGHT, INPUT_DOWNLEFT, INPUT_DOWNRIGHT};

    // A combined first input that the list shows as its two parts, without the rest of the motion.
    struct SplitInput
    {
        int mask;
        int first, second;
    };
    const SplitInput kSplitInputs[] = {
        {INPUT_UP | INPUT_PUNCH, INPUT_UP, INPUT_PUNCH},
        {INPUT_DOWN | INPUT_PUNCH, INPUT_DOWN, INPUT_PUNCH},
        {INPUT_UP | INPUT_KICK, INPUT_UP, INPUT_KICK},
        {INPUT_DOWN | INPUT_KICK, INPUT_DOWN, INPUT_KICK},
    };

    void DrawPicture(Vandrel::ISprite* picture, const D3DXVECTOR2& at)
    {
        if (picture)
            picture->Draw(&at, nullptr, nullptr, nullptr, 0, MenuColour::kWhite);
    }

    float Height(Vandrel::ISprite* picture) { return picture ? static_cast<float>(picture->GetHeight()) : 0.0f; }

    // The pointer of a mouse message: both words signed.
    int PointerX(const InputMessage* message) { return static_cast<short>(message->lParam & 0xFFFF); }
    // The cast to short keeps coordinates left of or above the window negative: a word of 0xFFFB
    // reads as -5, not 65531.
    int PointerY(const InputMessage* message) { return static_cast<short>((message->lParam >> 16) & 0xFFFF); }

    Player* ThePlayer() { return g_EntityHandler ? g_EntityHandler->GetPlayer() : nullptr; }

    // Walks from the beginning with std::advance, so it also works on containers without indexing.
    // The id is left untouched when the index is past the end.
    template <class List>
    bool EntryAt(const List& list, unsigned index, AttackId* id)
    {
        if (index >= list.size())
            return false;
        auto it = list.begin();
        std::advance(it, index);
        *id = static_cast<AttackId>(*it);
        return true;
    }
}

void UpgradeBox::Draw() const { DrawPicture(m_picture, m_position + m_drawOffset); }

void UpgradeButton::SetState(int state)
{
    m_state = state;
    m_picture = m_pictures[state];
    // The timer is cleared on this state alone, so switching between active and active-hovered
    // during the purchase flash does not restart it.
    if (state == UBS_Inactive)
        m_timer = 0.0f;
}

// Turns the offset within the screen into the absolute rectangle used for hit tests and by Draw.
// The size comes from the current picture, so pictures must be loaded first, and the call has to
// be repeated when the origin moves. Without a picture the rectangle has no width or height.
void UpgradeButton::SetPosition(const D3DXVECTOR2* origin)
{
    m_rect.left = static_cast<int>(m_position.x + origin->x);
    m_rect.top = static_cast<int>(m_position.y + origin->y);
    m_rect.right = m_rect.left + (m_picture ? static_cast<int>(m_picture->GetWidth()) : 0);
    m_rect.bottom = m_rect.top + (m_picture ? static_cast<int>(m_picture->GetHeight()) : 0);
}

void UpgradeButton::Draw() const
{
    DrawPicture(m_picture, D3DXVECTOR2(static_cast<float>(m_rect.left), static_cast<float>(m_rect.top)));
}

// For a row at (100, 200) the cost goes to (225, 200), the icons to (300, 185) and the click area
// spans 100 to 550 by 200 to 225. That area is 25 high against a row spacing of 39, so
// neighbouring rows do not overlap.
void UpgradeItem::Layout(const D3DXVECTOR2* pos)
{
    m_namePos = *pos;
    m_costPos = *pos + D3DXVECTOR2(125.0f, 0.0f);
    m_iconsPos = *pos + D3DXVECTOR2(200.0f, -15.0f);
    m_rect.left = static_cast<int>(m_namePos.x);
    m_rect.top = static_cast<int>(m_namePos.y);
    m_rect.right = static_cast<int>(m_iconsPos.x) + 250;
    m_rect.bottom = m_rect.top + 25;
}

void UpgradeItem::Draw(Vandrel::IFont* font, Vandrel::ISprite* const* icons, float step) const
{
    font->Draw(m_namePos.x, m_namePos.y, m_selected ? MenuColour::kRed : MenuColour::kWhite, m_name);
    // Owned rows have m_available at 0 and show no price.
    if (m_available != 0)
        font->Draw(m_costPos.x, m_costPos.y, MenuColour::kWhite, std::to_string(m_cost).c_str());
    D3DXVECTOR2 at = m_iconsPos;
    // A zero mask ends the icons; a full row has no such end mark and stops at kMaxIcons.
    for (int i = 0; i < kMaxIcons && m_icons[i] != 0; ++i)
    {
        DrawPicture(icons[InputMaskToIcon(m_icons[i])], at);
        at.x += step;
    }
}

int InputMaskToIcon(int mask)
{
    // The search skips entry 0, which is the answer for an unknown mask, so the result is always a
    // valid index into the icon pictures.
    for (int i = 1; i < UpgradeScreen::kIconPictures; ++i)
        if (kIconMasks[i] == mask)
            return i;
    return 0;
}

UpgradeScreen::UpgradeScreen() : m_category(0), m_origin(100.0f, 100.0f), m_availableXP(0), m_totalXP(0), m_icons{}
{
    // Must come first: the button rectangles and the tab spacing below are measured from these
    // pictures.
    LoadButtonPictures();
    m_buttons[kPurchaseButton].m_position = D3DXVECTOR2(75.0f, 4.0f);
    m_buttons[kXPButton].m_position = D3DXVECTOR2(350.0f, 4.0f);
    m_buttons[kPurchaseButton].SetPosition(&m_origin);
    m_buttons[kXPButton].SetPosition(&m_origin);

    for (int i = 0; i < 3; ++i)
    {
        m_boxes[i].m_picture = g_Engine->GetSprite(kBoxPictures[i]);
        m_boxes[i].SetPosition(&m_origin);
    }
    m_boxes[1].m_drawOffset = kPurchasedBoxOffset;

    // Tabs overlap by two pixels: with pictures 40 high they start at 4, 42 and 80.
    // DrawCategoryButtons computes the same places on its own, so a change here has to be made
    // there too, or clicks would miss the drawn tabs.
    float y = 4.0f;
    for (int i = 0; i < kCategories; ++i)
    {
        m_buttons[i].m_position = D3DXVECTOR2(0.0f, y);
        m_buttons[i].SetPosition(&m_origin);
        y += Height(m_buttons[0].m_picture) - 2.0f;
    }

    for (int i = 0; i < kIconPictures; ++i)
        m_icons[i] = g_Engine->GetSprite(kIconPictureNames[i]);
    g_Engine->AddConsoleFunction(AddXPCommand::kName, TRACKED_NEW AddXPCommand());
}

UpgradeScreen::~UpgradeScreen() = default;

void UpgradeScreen::LoadButtonPictures()
{
    for (int i = 0; i < kButtons; ++i)
    {
        for (int state = 0; state < 4; ++state)
            m_buttons[i].m_pictures[state] =
                g_Engine->GetSprite(String("pics/upgrade_") + kButtonWords[i] + kStateSuffixes[state]);
        m_buttons[i].SetState(UBS_Inactive);
    }
}

void UpgradeScreen::OnInputEvent(const InputEvent* event)
{
    if (event->action != ACTION_CHAR || event->value == 0 || !g_MenuManager)
        return;
    // The event toggles the screen between these two states. With any other focus, such as the
    // menu or a popup, it is ignored.
    switch (g_MenuManager->GetFocus())
    {
    case FOCUS_Game:
        // Nothing to show before the level has its player.
        if (!ThePlayer())
            return;
        g_MenuManager->SetFocus(FOCUS_CharacterManagement);
        g_Engine->SetCursorFree(true);
        // Nothing the game input kept for the level's next step plays after the screen.
        if (g_GameInput)
            g_GameInput->DropKept();
        Open();
        break;
    case FOCUS_CharacterManagement:
        Close();
        break;
    default:
        break;
    }
}

// Needs a menu manager; both callers have tested for one.
void UpgradeScreen::Close()
{
    g_MenuManager->SetFocus(FOCUS_Game);
    g_Engine->SetCursorFree(false);
}

void UpgradeScreen::Open()
{
    // This already builds a list, but at the old origin. The rows are built again below once the
    // origin is known.
    ResetButtons();
    const Vandrel::DisplaySettings* display = g_Engine->GetDisplaySettings();
    Vandrel::ISprite* background = m_boxes[0].m_picture;
    const D3DXVECTOR2 size(static_cast<float>(display->width), static_cast<float>(display->height));
    const D3DXVECTOR2 backgroundSize(background ? static_cast<float>(background->GetWidth()) : 0.0f,
                                     background ? static_cast<float>(background->GetHeight()) : 0.0f);
    // Half the space left over on both axes: a background of 800 x 600 on a 1280 x 720 display
    // puts the origin at (240, 60). Without a background picture the origin is the middle of the
    // display.
    m_origin = (size - backgroundSize) * 0.5f;
    for (UpgradeButton& button : m_buttons)
        button.SetPosition(&m_origin);
    for (UpgradeBox& box : m_boxes)
        box.SetPosition(&m_origin);
    BuildList(m_category);
    ReadXP(ThePlayer());
}

void UpgradeScreen::ReadXP(Player* player)
{
    // Without a player the numbers read last stay as they are.
    if (!player)
        return;
    m_totalXP = static_cast<int>(player->GetXP());
    m_availableXP = static_cast<uint32_t>(player->GetAvailableXP());
}

void UpgradeScreen::ResetButtons()
{
    for (UpgradeButton& button : m_buttons)
        button.SetState(UBS_Inactive);
    SelectCategory(0);
    // SelectCategory leaves the tab active and hovered, as after a click. On opening, the pointer
    // has not been tested yet, so the hover is taken off again.
    m_buttons[0].SetState(UBS_Active);
}

void UpgradeScreen::SelectCategory(int index)
{
    if (index < 0 || index >= kButtons)
        return;
    // A tab switches the others off and becomes the category. Any other button just lights up, and
    // the current category is listed again. In both cases the rebuilt rows start unselected.
    if (index < kCategories)
    {
        for (int i = 0; i < kCategories; ++i)
            m_buttons[i].SetState(UBS_Inactive);
        m_buttons[index].SetState(UBS_ActiveHovered);
        m_category = index;
        BuildList(index);
        return;
    }
    m_buttons[index].SetState(UBS_ActiveHovered);
    BuildList(m_category);
}

void UpgradeScreen::BuildList(int category)
{
    // Pointers and references to rows are invalid from here on.
    m_items.clear();
    D3DXVECTOR2 pos = m_origin + m_boxes[1].m_drawOffset + D3DXVECTOR2(8.0f, 0.0f);
    // With the origin at (0, 0) the first row lands at (83, 109). Two owned rows stand at 109 and
    // 148, the available box then at 187 and its first row at 226.
    pos.y += kRowSpacing;
    // Kind 0 lists the unlocked attacks and kind 1 the locked ones, and MakeItem stores the kind
    // as m_available.
    for (int kind = 0; kind < 2; ++kind)
    {
        if (kind == 1)
        {
            // The available box stands where the next owned row would have.
            m_boxes[2].m_drawOffset = D3DXVECTOR2(75.0f, pos.y - m_origin.y);
            pos.y += kRowSpacing;
        }
        for (unsigned index = 0;; ++index)
        {
            UpgradeItem row;
            // 0 means the end of the list, or no player or attack data. 2 means an attack that
            // does not belong in this category: it is skipped without using up a row, and the walk
            // goes on.
            const int made = MakeItem(category, kind, index, &row);
            if (made == 0)
                break;
            if (made == 2)
                continue;
            row.Layout(&pos);
            m_items.push_back(row);
            pos.y += kRowSpacing;
        }
    }
}

int UpgradeScreen::MakeItem(int category, int listKind, unsigned index, UpgradeItem* row)
{
    Player* player = ThePlayer();
    if (!player || !g_AttackData)
        return 0;
    AttackId attack = ATK_Idle;
    const bool found = listKind == 0 ? EntryAt(player->GetUnlockedAttacks(), index, &attack)
                                     : EntryAt(player->GetLockedAttacks(), index, &attack);
    if (!found)
        return 0;
    row->m_attack = attack;
    row->m_category = category;
    // The id is checked before it indexes the attack table; the order of the two tests matters.
    if (!IsAttackId(attack) || g_AttackData[attack].m_category != category)
        return 2;
    row->m_selected = false;
    row->m_available = listKind;
    FillIcons(attack, row);
    row->m_name = AttackName(attack);
    row->m_cost = g_AttackData[attack].m_cost;
    return 1;
}

void UpgradeScreen::FillIcons(AttackId attack, UpgradeItem* row)
{
    // Zeros go in first, so a row without a motion ends its icons at once and a short motion is
    // closed by the zero after its last mask.
    for (int& icon : row->m_icons)
        icon = 0;
    if (!g_AttackMotions || !IsAttackId(attack))
        return;
    const auto& inputs = g_AttackMotions[attack].GetInputs();
    if (inputs.empty())
        return;
    const int first = static_cast<int>(*inputs.begin());
    for (const SplitInput& split : kSplitInputs)
        if (first == split.mask)
        {
            row->m_icons[0] = split.first;
            row->m_icons[1] = split.second;
            return;
        }
    // At most ten masks fit a row; a longer motion shows its first ten.
    int i = 0;
    for (auto mask : inputs)
    {
        if (i == UpgradeItem::kMaxIcons)
            break;
        row->m_icons[i++] = static_cast<int>(mask);
    }
}

void UpgradeScreen::Purchase()
{
    Player* player = ThePlayer();
    if (!player || m_items.empty())
        return;
    // Finds the selected row. The purchase goes through when that row is on sale and costs no more
    // than the XP read last: 500 XP buy an attack for 500, but 499 do not. Both sides are compared
    // as unsigned, so a negative cost counts as a huge one and is refused.
    UpgradeItem* chosen = nullptr;
    for (UpgradeItem& row : m_items)
        if (row.m_selected)
        {
            chosen = &row;
            break;
        }
    if (!chosen || static_cast<uint32_t>(chosen->m_available) != 1u ||
        static_cast<uint32_t>(chosen->m_cost) > m_availableXP)
        return;
    chosen->m_available = 0;
    // The player is changed before the XP and the list are read back, so both show the purchase.
    // SelectCategory has to stay last because it clears m_items, and chosen points into it. It
    // also starts the flash of the purchase button.
    player->UnlockAttack(chosen->m_attack);
    player->SpendXP(chosen->m_cost);
    KeepInAccount(chosen->m_attack);
    ReadXP(player);
    SelectCategory(kPurchaseButton);
}

void UpgradeScreen::KeepInAccount(AttackId attack)
{
    Account* account = g_MenuManager ? g_MenuManager->GetCurrentAccount() : nullptr;
    // A move already in the account is not added twice. With no current account the purchase stays
    // with the player alone.
    if (account && std::find(account->m_moves.begin(), account->m_moves.end(), attack) == account->m_moves.end())
        account->m_moves.push_back(attack);
}

void UpgradeScreen::OnInputMessage(const InputMessage* message)
{
    if (!g_MenuManager || g_MenuManager->GetFocus() != FOCUS_CharacterManagement)
        return;
    if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE)
        Close();
    // Buttons go before rows because one release serves both. A release on the purchase button
    // hits no row, so the row handler clears the selection that Purchase has to read first. Both
    // ignore key messages, so Escape needs no return above.
    HandleButtons(message);
    HandleItemClick(message);
}

void UpgradeScreen::HandleButtons(const InputMessage* message)
{
    const int x = PointerX(message), y = PointerY(message);
    if (message->message == WM_MOUSEMOVE)
    {
        // Done before the search, so that the highlight also goes when the pointer is over none of
        // the buttons.
        ClearHover();
        for (int i = 0; i <= kPurchaseButton; ++i)
            if (m_buttons[i].HitTest(x, y))
            {
                HoverButton(i);
                break;
            }
    }
    else if (message->message == WM_LBUTTONUP)
    {
        // The loop covers the tabs and the purchase button; the XP box after them is a display and
        // takes no clicks.
        for (int i = 0; i <= kPurchaseButton; ++i)
            if (m_buttons[i].HitTest(x, y))
            {
                if (i == kPurchaseButton)
                    Purchase();
                else
                    SelectCategory(i);
                break;
            }
    }
}

void UpgradeScreen::HandleItemClick(const InputMessage* message)
{
    // Rows can be selected in categories 0 to 4. In a later one they stay unselected, and Purchase
    // finds nothing to buy.
    if (message->message != WM_LBUTTONUP || m_category < 0 || m_category > 4)
        return;
    const int x = PointerX(message), y = PointerY(message);
    // The result goes to each row, hit or not, so a release beside the list clears the selection.
    for (UpgradeItem& row : m_items)
        row.m_selected = row.HitTest(x, y);
}

void UpgradeScreen::ClearHover()
{
    // Removes the hover but keeps whether a button is active, so the chosen tab stays lit when the
    // pointer leaves it.
    for (UpgradeButton& button : m_buttons)
    {
        if (button.m_state == UBS_ActiveHovered)
            button.SetState(UBS_Active);
        else if (button.m_state == UBS_Hovered)
            button.SetState(UBS_Inactive);
    }
}

void UpgradeScreen::HoverButton(int index)
{
    ClearHover();
    UpgradeButton& button = m_buttons[index];
    const bool active = button.m_state == UBS_Active || button.m_state == UBS_ActiveHovered;
    button.SetState(active ? UBS_ActiveHovered : UBS_Hovered);
}

void UpgradeScreen::Update(float dt) { UpdateButtons(dt); }

void UpgradeScreen::UpdateButtons(float dt)
{
    // The purchase button alone has a timed state; a tab stays active until another is chosen.
    // Time adds up while the button is active, and once it passes kFlashTime the button drops
    // back, staying hovered if the pointer is still on it.
    UpgradeButton& button = m_buttons[kPurchaseButton];
    if (button.m_state == UBS_Inactive || button.m_state == UBS_Hovered)
        return;
    button.m_timer += dt;
    if (button.m_timer <= kFlashTime)
        return;
    button.SetState(button.m_state == UBS_Active ? UBS_Inactive : UBS_Hovered);
}

void UpgradeScreen::Draw()
{
    // The background goes first because the tabs, the list and the XP numbers are painted over it.
    DrawFrame();
    DrawCategoryButtons();
    DrawList();
    DrawXP();
}

void UpgradeScreen::DrawFrame()
{
    m_boxes[0].Draw();
    m_buttons[kXPButton].Draw();
    m_buttons[kPurchaseButton].Draw();
}

void UpgradeScreen::DrawCategoryButtons()
{
    const float h = Height(m_buttons[0].m_picture);
    for (int i = 0; i < kCategories; ++i)
        DrawPicture(m_buttons[i].m_picture, m_origin + D3DXVECTOR2(0.0f, 4.0f + static_cast<float>(i) * (h - 2.0f)));
}

void UpgradeScreen::DrawList()
{
    m_boxes[2].Draw();
    m_boxes[1].Draw();
    Vandrel::IFont* font = g_Engine->GetFont("verdana");
    // One icon's width serves as the step for the whole row, whatever the other pictures measure.
    // Without that picture the step is 0 and the icons land on top of each other.
    const float step = m_icons[1] ? static_cast<float>(m_icons[1]->GetWidth()) : 0.0f;
    for (const UpgradeItem& row : m_items)
        row.Draw(font, m_icons, step);
}

void UpgradeScreen::DrawXP()
{
    Vandrel::IFont* font = g_Engine->GetFont("arial20");
    // The text follows the XP box: with the box at (350, 4) the available XP stands at (440, 5)
    // from the origin and the total 25 below it.
    const D3DXVECTOR2 p = m_origin + m_buttons[kXPButton].m_position + D3DXVECTOR2(90.0f, 1.0f);
    font->Draw(p.x, p.y, MenuColour::kWhite, std::to_string(m_availableXP).c_str());
    font->Draw(p.x, p.y + 25.0f, MenuColour::kWhite, std::to_string(m_totalXP).c_str());
}
