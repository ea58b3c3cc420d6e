// A console function bound to a member of an object that takes no argument.
#pragma once

#include "IConsoleFunc.h"

#include <exception>
#include <type_traits>

namespace Vandrel
{
    template <class C, class R>
    class ConsoleFunc0 : public IConsoleFunc
    {
    public:
        typedef R (C::*Method)();

        ConsoleFunc0(C* object, Method method) : m_object(object), m_method(method) {}

        // The argument text is ignored; an error of the member becomes the result.
        String Execute(String args) override
        {
            try
            {
                (m_object->*m_method)();
                return String();
            }
            catch (const std::exception& e)
            {
                return e.what();
            }
        }

    private:
        C* m_object;
        Method m_method;
    };

    // The console owns the function once it is registered.
    template <class C, class R>
    IConsoleFunc* CreateConsoleFunc(std::type_identity_t<C>* object, R (C::*method)())
    {
        return new ConsoleFunc0<C, R>(object, method);
    }
}
