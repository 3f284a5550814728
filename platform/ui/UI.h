#pragma once

// The whole view layer in one include, for view code.
#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/LocalizedStringKey.h"
#include "platform/ui/Path.h"
#include "platform/ui/RadialGradient.h"
#include "platform/ui/Readers.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stacks.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"
