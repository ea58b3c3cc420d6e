// The key binder on the controls page: a row per bindable action with its two bindings. A left
// double click on a binding clears it and captures the next pressed key or button through the
// engine; a right double click clears it.
#pragma once

#include "menus/controls/Control.h"

#include "interface/InputTypes.h"

#include <vector>

namespace Vandrel
{
    struct IFont;
}

struct BinderRow
{
    String name;
    unsigned action = 0;
    InputDeviceInfo device[2];
    InputObjectInfo object[2];
    int left = 0, top = 0, right = 0, bottom = 0;
    int columnX[2] = {0, 0};
};

namespace KR
{
    struct Binder : Control
    {
        Binder();
        ControlAction HandleEvent(const InputMessage* message) override;
        // Rebuilds the rows from the engine's bindings.
        void RefreshRows();
        // The built-in bindings again.
        void RestoreDefaults();
        void Draw(Vandrel::IFont* font);

        // The binding slot a point lies on: 0 or 1, or kNoColumn.
        int ColumnAt(const BinderRow& row, int x) const;
        static constexpr int kNoColumn = 2;

        std::vector<BinderRow> m_rows;
        int m_selectedRow;
        int m_selectedColumn;
        Vandrel::ISprite* m_pressAnyKey;
        Vandrel::ISprite* m_inputBox;
    };
}

// Receives the object the engine captured for the binder given as context.
void OnBindingCaptured(const InputDeviceInfo* device, const InputObjectInfo* object, void* context);
