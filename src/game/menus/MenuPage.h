// One menu page: its path, its key, its picture and the controls on it (owned by the page), with
// the control the player selected last.
#pragma once

#include "interface/InputTypes.h"
#include "platform/String.h"

#include <vector>

namespace Vandrel
{
    struct ISprite;
}
namespace KR
{
    struct Control;
}

struct MenuPage
{
    MenuPage(String path, int key, Vandrel::ISprite* picture);
    ~MenuPage();
    MenuPage(const MenuPage&) = delete;
    MenuPage& operator=(const MenuPage&) = delete;

    // None when no control on the page has that name.
    KR::Control* FindControl(const String& name) const;
    // None when nothing is selected.
    KR::Control* SelectedControl() const;
    // Appends a control; the page owns it from then on.
    void Add(KR::Control* control) { m_controls.push_back(control); }
    // A key or mouse message for the page: hit tests, the controls' answers and dragging.
    void HandleMessage(const InputMessage* message);

    int m_selected;
    String m_path;
    int m_key;
    std::vector<KR::Control*> m_controls;
    Vandrel::ISprite* m_picture;
};
