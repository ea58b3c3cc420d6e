// A console function bound to a member of an object that takes one argument, converted from the
// line's text.
#pragma once

#include "ConsoleConversion.h"
#include "IConsoleFunc.h"

#include <exception>
#include <type_traits>

namespace Vandrel
{
    template <class C, class R, class A>
    class ConsoleFunc1 : public IConsoleFunc
    {
    public:
        typedef R (C::*Method)(A);

        ConsoleFunc1(C* object, Method method) : m_object(object), m_method(method) {}

        // A bad argument or an error of the member becomes the result; the member is not called
        // when the argument does not convert.
        String Execute(String args) override
        {
            try
            {
                (m_object->*m_method)(ArgumentFromString<A>(args));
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
    template <class C, class R, class A>
    IConsoleFunc* CreateConsoleFunc(std::type_identity_t<C>* object, R (C::*method)(A))
    {
        return new ConsoleFunc1<C, R, A>(object, method);
    }
}
