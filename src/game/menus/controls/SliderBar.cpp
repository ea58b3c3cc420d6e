/*
 * Turns mouse positions into a setting's value and the value back into a knob position. Setup must
 * run before input or drawing, since both read the sprites and positions it stores. HandleEvent
 * then changes the value by drag or arrow step and hands it to ApplySetting, and Draw works out
 * the knob's place from whatever the value is by then. Once a press sets m_dragging, later
 * messages count as drags until the flag is cleared, which Setup does among these methods.
 */
#include "menus/controls/SliderBar.h"

#include "menus/ApplySetting.h"
#include "core/GameGlobals.h"
#include "menus/MenuColours.h"
#include "menus/MenuLayout.h"

#include "interface/IFont.h"
#include "interface/ISprite.h"
#include "platform/win32_window.h"

#include <algorithm>

namespace KR
{
    namespace
    {
        constexpr float kGap = MenuLayout::kSliderGap;
        // The bar's ends: a press this close to the bar drags, a drag reaches this far past it.
        constexpr float kDragReach = 10.0f;
        // Both ends together, twice kDragReach: the part of the bar's width that is not travel.
        constexpr float kDragEnd = 20.0f;
        // Taken off the bar's width in KnobX, so that with a minimum of 0 the knob at the maximum
        // stops this far short of the bar's right end.
        constexpr float kKnobTravelInset = 30.0f;

        float Width(Vandrel::ISprite* sprite) { return static_cast<float>(sprite->GetWidth()); }
    }

    SliderBar::SliderBar()
        : m_minimum(0), m_maximum(0), m_step(0), m_value(0), m_leftArrow(nullptr), m_leftArrowPosition(0, 0),
          m_rightArrow(nullptr), m_rightArrowPosition(0, 0), m_barPosition(0, 0), m_knob(nullptr),
          m_knobPosition(0, 0), m_textBox(nullptr), m_dragging(false)
    {
    }

    void SliderBar::Setup(int minimum, int maximum, int step, int value)
    {
        m_minimum = minimum;
        m_maximum = maximum;
        m_step = step;
        m_value = value;
        m_dragging = false;
        m_picture = g_Engine->GetSprite("menu_control_sliderbar_bar");
        m_leftArrow = g_Engine->GetSprite("menu_control_sliderbar_leftarrow");
        m_rightArrow = g_Engine->GetSprite("menu_control_sliderbar_rightarrow");
        m_knob = g_Engine->GetSprite("menu_control_sliderbar_slider");
        m_textBox = g_Engine->GetSprite("menu_textbox");

        // The parts are placed from left to right, each from the one before, so this order
        // matters.
        m_leftArrowPosition = D3DXVECTOR2(static_cast<float>(m_left), static_cast<float>(m_top));
        m_barPosition = D3DXVECTOR2(m_leftArrowPosition.x + Width(m_leftArrow) + kGap, m_leftArrowPosition.y);
        m_rightArrowPosition = D3DXVECTOR2(m_barPosition.x + Width(m_picture) + kGap, m_barPosition.y);
        // The width comes from the pictures, so the right edge is known only now; Draw places the
        // value's text from it.
        m_right = static_cast<int>(m_rightArrowPosition.x + Width(m_rightArrow));
        // Only the height is fixed here; x follows the value and is set at each draw.
        m_knobPosition.y = m_barPosition.y;
    }

    ControlAction SliderBar::HandleEvent(const InputMessage* message)
    {
        float x = static_cast<float>(MessageX(message));
        const int y = MessageY(message);
        const float barX = m_barPosition.x, barWidth = Width(m_picture);

        if (message->message == WM_LBUTTONDOWN && x > barX - kDragReach && x < barX + barWidth + kDragReach)
            m_dragging = true;

        if (m_dragging)
        {
            // One pixel less than the press reach on each side, so a drag far outside the bar
            // still gives a position just past its end.
            x = std::clamp(x, barX - (kDragReach - 1), barX + barWidth + (kDragReach - 1));
            // A bar no wider than its two ends gives no travel to map onto the range.
            if (m_maximum != 0 && barWidth > kDragEnd)
                m_value = static_cast<int>((x - (barX + kDragReach)) / (barWidth - kDragEnd) * m_maximum);
            // Positions in the bar's ends map outside the range and are cut here. With the bar at
            // 100, 220 wide and a range of 0 to 100, x 210 gives 50, while x 329 gives 109 and
            // becomes 100. The std::max keeps the bounds in order, which std::clamp requires.
            m_value = std::clamp(m_value, m_minimum, std::max(m_minimum, m_maximum));
        }
        else if (message->message != WM_MOUSEMOVE)
        {
            if (!Contains(static_cast<int>(x), y))
                return CA_Handled;
            // The arrows step at the press (and at each repeat of a held press), not again at the
            // release that ends the click.
            if (message->message == WM_LBUTTONDOWN)
            {
                // A press nearer to the bar than kDragReach has already begun a drag, so only
                // presses farther out step. The last step is cut at the limit: 95 with a step of
                // 10 and a maximum of 100 gives 100.
                if (x < barX)
                    m_value = std::max(m_value - m_step, m_minimum);
                else if (x > m_rightArrowPosition.x)
                    m_value = std::min(m_value + m_step, m_maximum);
            }
        }

        // Also reached by a plain mouse move or a release on the control, which apply the value
        // unchanged.
        ApplySetting(m_settingId, m_value);
        return CA_Handled;
    }

    float SliderBar::KnobX() const
    {
        const int range = m_maximum - m_minimum;
        // An empty range would divide by zero below; the knob rests at the bar's left end.
        if (range == 0)
            return m_barPosition.x;
        // With the bar at 100, 230 wide and a range of 0 to 100, a value of 50 gives 0.5 * 200 +
        // 100 = 200.
        return static_cast<float>(m_value) / static_cast<float>(range) * (Width(m_picture) - kKnobTravelInset) +
               m_barPosition.x;
    }

    void SliderBar::Draw(Vandrel::IFont*, String text)
    {
        Vandrel::IFont* font = g_Engine->GetFont("arial");
        const D3DXVECTOR2 arrowDrop(0.0f, MenuLayout::kSliderArrowDrop);
        // The drop goes on a copy, so the stored layout does not sink a little at each draw.
        D3DXVECTOR2 position = m_leftArrowPosition + arrowDrop;
        m_leftArrow->Draw(&position, nullptr, nullptr, nullptr, 0, MenuColour::kWhite);
        m_picture->Draw(&m_barPosition, nullptr, nullptr, nullptr, 0, MenuColour::kWhite);
        position = m_rightArrowPosition + arrowDrop;
        m_rightArrow->Draw(&position, nullptr, nullptr, nullptr, 0, MenuColour::kWhite);

        if (text.IsEmpty())
            text = String(std::to_string(m_value));
        position = m_rightArrowPosition + D3DXVECTOR2(MenuLayout::kSliderTextBoxX, 0.0f);
        m_textBox->Draw(&position, nullptr, nullptr, nullptr, 0, MenuColour::kWhite);
        font->Draw(static_cast<float>(m_right + MenuLayout::kSliderValueX), m_knobPosition.y + MenuLayout::kSliderValueY,
                   MenuColour::kWhite, text);

        // Worked out at each draw, so the knob follows the value whichever way it was changed.
        m_knobPosition.x = KnobX();
        position = m_knobPosition + D3DXVECTOR2(MenuLayout::kSliderKnobX, MenuLayout::kSliderKnobDrop);
        m_knob->Draw(&position, nullptr, nullptr, nullptr, 0, MenuColour::kWhite);
    }
}
