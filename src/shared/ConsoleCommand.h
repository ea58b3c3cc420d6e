// Console items: the interfaces, the templates that bind them to members of an object, their
// factories, argument extraction and the text conversions.
#pragma once

#include "ConsoleConversion.h"
#include "ConsoleFunc0.h"
#include "ConsoleFunc1.h"
#include "ConsoleVar.h"
#include "IConsoleFunc.h"
#include "IConsoleVar.h"
#include "NextToken.h"
