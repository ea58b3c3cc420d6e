/*
 * Shows the action bindings in rows copied from the engine and changes them by double clicks. The
 * engine holds the real bindings, so a change goes there first and RefreshRows then copies the
 * result back. A new binding takes two steps: HandleEvent stores the chosen row and column and
 * starts a capture, and OnBindingCaptured later binds the captured object to that stored place.
 */
#include "menus/Binder.h"

#include "menus/MenuColours.h"
#include "menus/MenuLayout.h"
#include "menus/MenuManager.h"
#include "core/GameGlobals.h"
#include "core/GameInput.h"
#include "core/InputFlags.h"

#include "interface/IFont.h"
#include "interface/ISprite.h"
#include "platform/dinput.h"
#include "platform/win32_window.h"

namespace
{
    // The actions in the binder, in order: the four directions, jump, punch, kick and the
    // purchase screen (the mouse axes are not rebound).
    const unsigned kBoundActions[] = {0, 1, 2, 3, 6, 7, 8, 9};
    // These two keys end a capture without being bound.
    constexpr DWORD kEscapeKey = DIK_ESCAPE;
    constexpr DWORD kConsoleKey = DIK_GRAVE;

    bool IsNullGuid(const GUID& guid) { return guid == GUID{}; }
}

namespace KR
{
    Binder::Binder()
        : m_selectedRow(-1), m_selectedColumn(kNoColumn), m_pressAnyKey(g_Engine->GetSprite("menu_press_any_key")),
          m_inputBox(g_Engine->GetSprite("menu_button_controls_inputbox"))
    {
    }

    // Discards the old rows, so no reference into m_rows may be kept across a call.
    void Binder::RefreshRows()
    {
        m_rows.clear();
        for (unsigned action : kBoundActions)
        {
            BinderRow row;
            row.name = g_ActionNames[action];
            row.action = action;
            for (int slot = 0; slot < 2; ++slot)
            {
                g_Engine->GetActionBinding(action, slot, &row.device[slot], &row.object[slot]);
                // A null device marks an unbound slot; its name is cleared so that the box is
                // drawn without text.
                if (IsNullGuid(row.device[slot].instance))
                    row.object[slot].name = "";
            }
            row.left = m_left;
            // The row is not in the list yet, so the list's size is its index: the third row
            // starts 2 x 50 = 100 pixels below the control's top.
            row.top = m_top + static_cast<int>(m_rows.size()) * MenuLayout::kBinderRowStep;
            row.right = m_right;
            row.bottom = row.top + MenuLayout::kBinderRowHeight;
            row.columnX[0] = row.left + MenuLayout::kBinderColumnX[0];
            row.columnX[1] = row.left + MenuLayout::kBinderColumnX[1];
            m_rows.push_back(row);
        }
    }

    // Both edges of a box count. In a row starting at x 0 the boxes take 250 to 366 and 375 to
    // 491; the pixels between them belong to neither.
    int Binder::ColumnAt(const BinderRow& row, int x) const
    {
        for (int column = 0; column < 2; ++column)
            if (row.columnX[column] <= x && x <= row.columnX[column] + MenuLayout::kBindingBoxWidth)
                return column;
        return kNoColumn;
    }

    ControlAction Binder::HandleEvent(const InputMessage* message)
    {
        const int x = MessageX(message), y = MessageY(message);
        if (!Contains(x, y))
            return CA_None;

        int rowIndex = -1;
        for (size_t i = 0; i < m_rows.size(); ++i)
        {
            const BinderRow& row = m_rows[i];
            // Rows are 40 high but 50 apart, so a point in the gap between two rows finds none.
            // The click is still reported as handled below, since it lies within the control.
            if (row.left <= x && x <= row.right && row.top <= y && y <= row.bottom)
            {
                rowIndex = static_cast<int>(i);
                break;
            }
        }
        const int column = rowIndex >= 0 ? ColumnAt(m_rows[rowIndex], x) : kNoColumn;
        if (rowIndex < 0 || column == kNoColumn)
            return CA_Handled;

        const unsigned action = m_rows[rowIndex].action;
        if (message->message == WM_LBUTTONDBLCLK)
        {
            // Stored before the capture starts, because the callback receives only the binder and
            // reads the place to bind from it.
            m_selectedRow = rowIndex;
            m_selectedColumn = column;
            g_Engine->ClearActionBinding(action, column);
            // While this is set, Back does nothing and Draw shows the prompt. EndCapture clears
            // it.
            g_MenuManager->SetCapturing(true);
            // The engine gets this binder as context, so the binder must outlive the capture.
            g_Engine->CaptureInput(INPUT_PUSH_BUTTON, &OnBindingCaptured, this);
        }
        else if (message->message == WM_RBUTTONDBLCLK)
        {
            g_Engine->ClearActionBinding(action, column);
            RefreshRows();
        }
        return CA_Handled;
    }

    void Binder::RestoreDefaults()
    {
        // The confirming button's callback plays the thud.
        m_rows.clear();
        g_GameInput->RestoreDefaultBindings();
        RefreshRows();
    }

    void Binder::Draw(Vandrel::IFont* font)
    {
        // The font passed in draws the action names; the key names in the boxes use this one.
        Vandrel::IFont* bindingFont = g_Engine->GetFont("arial");
        for (const BinderRow& row : m_rows)
        {
            const float nameY = static_cast<float>(row.top + MenuLayout::kBinderNameY);
            font->Draw(static_cast<float>(row.left), nameY, MenuColour::kWhite, row.name);
            for (int column = 0; column < 2; ++column)
            {
                const D3DXVECTOR2 box(static_cast<float>(row.columnX[column]), static_cast<float>(row.top));
                m_inputBox->Draw(&box, nullptr, nullptr, nullptr, 0, MenuColour::kWhite);
                constexpr float inset = MenuLayout::kBindingNameInset;
                bindingFont->Draw(box.x + inset, box.y + inset, MenuColour::kWhite, row.object[column].name);
            }
        }
        // Drawn after the rows so that the prompt lies on top of them.
        if (g_MenuManager->IsCapturing())
        {
            const D3DXVECTOR2 position(250.0f, 0.0f);
            m_pressAnyKey->Draw(&position, nullptr, nullptr, nullptr, 0, MenuColour::kWhite);
        }
    }
}

void OnBindingCaptured(const InputDeviceInfo* device, const InputObjectInfo* object, void* context)
{
    // Comes before the early returns so that a refused key also ends the capture state.
    g_MenuManager->EndCapture();
    auto* binder = static_cast<KR::Binder*>(context);
    // The device is compared as well, because the key codes have their meaning only for the
    // keyboard.
    if (device->instance == GUID_SysKeyboard && (object->object == kEscapeKey || object->object == kConsoleKey))
        return;
    if (binder->m_selectedRow < 0 || binder->m_selectedRow >= static_cast<int>(binder->m_rows.size()) ||
        binder->m_selectedColumn == KR::Binder::kNoColumn)
        return;
    const BinderRow& row = binder->m_rows[binder->m_selectedRow];
    g_Engine->BindAction(row.action, binder->m_selectedColumn, &device->instance, object->object);
    // Must come after the binding is made: it clears m_rows, and row refers to an element of it.
    binder->RefreshRows();
}
