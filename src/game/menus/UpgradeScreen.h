// The move-purchase screen: six category pages, each listing the player's moves of that category
// and then the moves still to buy, with their prices and input sequences; a purchase unlocks the
// move at once. It is shown while the menu focus is FOCUS_CharacterManagement.
#pragma once

#include "combat/AttackId.h"

#include "interface/InputTypes.h"
#include "platform/String.h"
#include "platform/d3dx9math.h"

#include <cstdint>
#include <list>

namespace Vandrel
{
    struct IFont;
    struct ISprite;
}
class Player;

enum UpgradeButtonState
{
    UBS_Inactive = 0,
    UBS_Hovered = 1,
    UBS_Active = 2,
    UBS_ActiveHovered = 3,
};

// Screen rectangle, borders included.
struct UpgradeRect
{
    int left, top, right, bottom;
    bool Contains(int x, int y) const { return left <= x && x <= right && top <= y && y <= bottom; }
};

// A picture with a place: drawn at the screen origin plus its offset.
struct UpgradeBox
{
    Vandrel::ISprite* m_picture = nullptr;
    D3DXVECTOR2 m_position{0.0f, 0.0f};
    D3DXVECTOR2 m_drawOffset{0.0f, 0.0f};

    void SetPosition(const D3DXVECTOR2* origin) { m_position = *origin; }
    void Draw() const;
};

struct UpgradeButton
{
    Vandrel::ISprite* m_picture = nullptr;
    Vandrel::ISprite* m_pictures[4] = {nullptr, nullptr, nullptr, nullptr};
    int m_state = UBS_Inactive;
    float m_timer = 0.0f;   // how long the purchase button has shown an active state
    UpgradeRect m_rect{0, 0, 0, 0};
    D3DXVECTOR2 m_position{0.0f, 0.0f};   // relative to the screen origin

    void SetState(int state);
    // The rectangle at the origin, whole pixels toward zero, the current picture's size.
    void SetPosition(const D3DXVECTOR2* origin);
    bool HitTest(int x, int y) const { return m_rect.Contains(x, y); }
    void Draw() const;
};

// One row of the list.
struct UpgradeItem
{
    static constexpr int kMaxIcons = 10;

    int m_category = 0;
    String m_name;
    int m_cost = 0;
    int m_available = 0;   // 1: locked and for sale; 0: owned
    AttackId m_attack = ATK_Idle;
    UpgradeRect m_rect{0, 0, 0, 0};
    D3DXVECTOR2 m_namePos{0.0f, 0.0f};
    D3DXVECTOR2 m_costPos{0.0f, 0.0f};
    D3DXVECTOR2 m_iconsPos{0.0f, 0.0f};
    bool m_selected = false;
    // Input masks to draw; a 0 ends them when there are fewer than ten.
    int m_icons[kMaxIcons] = {};

    void Layout(const D3DXVECTOR2* pos);
    bool HitTest(int x, int y) const { return m_rect.Contains(x, y); }
    // icons: the row-picture table; each picture advances by step.
    void Draw(Vandrel::IFont* font, Vandrel::ISprite* const* icons, float step) const;
};

// The row-picture index of an input mask: one of the ten single inputs, else 0.
int InputMaskToIcon(int mask);

class UpgradeScreen
{
public:
    static constexpr int kButtons = 8;
    static constexpr int kCategories = 6;
    static constexpr int kPurchaseButton = 6;
    static constexpr int kXPButton = 7;
    static constexpr int kIconPictures = 11;
    // A purchase button lit longer than this goes dark again, in seconds.
    static constexpr float kFlashTime = 1.0f;

    UpgradeScreen();
    ~UpgradeScreen();
    UpgradeScreen(const UpgradeScreen&) = delete;
    UpgradeScreen& operator=(const UpgradeScreen&) = delete;

    // Action 9 opens the screen during play and closes it again.
    void OnInputEvent(const InputEvent* event);
    void OnInputMessage(const InputMessage* message);
    void Update(float dt);
    void Draw();

    void Open();
    void ResetButtons();
    void SelectCategory(int index);
    void BuildList(int category);
    // 0: no such entry in the list; 2: the move belongs to another category; 1: row filled.
    int MakeItem(int category, int listKind, unsigned index, UpgradeItem* row);
    void FillIcons(AttackId attack, UpgradeItem* row);
    void Purchase();

    const UpgradeButton& GetButton(int index) const { return m_buttons[index]; }
    const UpgradeBox& GetBox(int index) const { return m_boxes[index]; }
    const std::list<UpgradeItem>& GetItems() const { return m_items; }
    int GetCategory() const { return m_category; }
    const D3DXVECTOR2& GetOrigin() const { return m_origin; }
    uint32_t GetAvailableXP() const { return m_availableXP; }
    int GetTotalXP() const { return m_totalXP; }

private:
    void HandleButtons(const InputMessage* message);
    void HandleItemClick(const InputMessage* message);
    void ClearHover();
    void HoverButton(int index);
    void LoadButtonPictures();
    void UpdateButtons(float dt);
    void ReadXP(Player* player);
    // The current account starts its next player with a bought move too.
    static void KeepInAccount(AttackId attack);
    void Close();
    void DrawFrame();
    void DrawCategoryButtons();
    void DrawList();
    void DrawXP();

    UpgradeBox m_boxes[3];
    UpgradeButton m_buttons[kButtons];
    std::list<UpgradeItem> m_items;
    int m_category;
    D3DXVECTOR2 m_origin;
    uint32_t m_availableXP;
    int m_totalXP;
    Vandrel::ISprite* m_icons[kIconPictures];
};
