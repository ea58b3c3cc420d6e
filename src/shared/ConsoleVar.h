// A console variable bound to a getter and a setter of an object; without a setter it is
// read-only.
#pragma once

#include "ConsoleConversion.h"
#include "IConsoleVar.h"

#include <exception>
#include <type_traits>

namespace Vandrel
{
    template <class C, class T, class Getter = T (C::*)()>
    class ConsoleVar : public IConsoleVar
    {
    public:
        typedef void (C::*Setter)(T);

        ConsoleVar(C* object, Getter getter, Setter setter)
            : m_object(object), m_getter(getter), m_setter(setter)
        {
        }

        String Get() override
        {
            try
            {
                return ToString<T>((m_object->*m_getter)());
            }
            catch (const std::exception& e)
            {
                return e.what();
            }
        }

        // The member is not called when the value does not convert.
        String Set(String args) override
        {
            if (!m_setter)
                return "This property is read-only.";
            try
            {
                (m_object->*m_setter)(ArgumentFromString<T>(args));
                return String();
            }
            catch (const std::exception& e)
            {
                return e.what();
            }
        }

    private:
        C* m_object;
        Getter m_getter;
        Setter m_setter;
    };

    // The console owns the variable once it is registered; a null setter makes it read-only.
    template <class C, class T>
    IConsoleVar* CreateConsoleVar(std::type_identity_t<C>* object, T (C::*getter)(),
                                  void (std::type_identity_t<C>::*setter)(std::type_identity_t<T>))
    {
        return new ConsoleVar<C, T>(object, getter, setter);
    }

    template <class C, class T>
    IConsoleVar* CreateConsoleVar(std::type_identity_t<C>* object, T (C::*getter)() const,
                                  void (std::type_identity_t<C>::*setter)(std::type_identity_t<T>))
    {
        return new ConsoleVar<C, T, T (C::*)() const>(object, getter, setter);
    }
}
