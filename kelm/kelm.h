#pragma once

// Everything an object class declares itself with.

#include "kelm/argument.h"
#include "kelm/atoms.h"
#include "kelm/attribute.h"
#include "kelm/logger.h"
#include "kelm/message.h"
#include "kelm/object.h"
#include "kelm/outlet.h"
#include "kelm/port.h"
#include "kelm/symbols.h"
