// A slider: a left arrow, a bar with a knob, a right arrow and a text box with the value. The
// arrows step the value, the bar drags it; each change is applied at once by its setting id.
#pragma once

#include "menus/controls/Control.h"

namespace Vandrel
{
    struct IFont;
}

namespace KR
{
    struct SliderBar : Control
    {
        SliderBar();
        ControlAction HandleEvent(const InputMessage* message) override;

        // Stores the range and value, stops dragging, fetches the pictures and lays the parts out
        // from the control's position.
        void Setup(int minimum, int maximum, int step, int value);
        // The text is the value's own text when empty. The font is not used: sliders write "arial".
        void Draw(Vandrel::IFont* font, String text);
        // Where the knob is drawn, before its drawing offset.
        float KnobX() const;

        int m_minimum, m_maximum, m_step, m_value;
        Vandrel::ISprite* m_leftArrow;
        D3DXVECTOR2 m_leftArrowPosition;
        Vandrel::ISprite* m_rightArrow;
        D3DXVECTOR2 m_rightArrowPosition;
        D3DXVECTOR2 m_barPosition;
        Vandrel::ISprite* m_knob;
        D3DXVECTOR2 m_knobPosition;
        Vandrel::ISprite* m_textBox;
        bool m_dragging;
    };
}
