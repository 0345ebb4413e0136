// The framework in one include: strings, variants, containers, files,
// archives, exceptions, the application object and windows.
#ifndef ORV_FRAMEWORK_AFX_H_
#define ORV_FRAMEWORK_AFX_H_

#include "framework/app.h"
#include "framework/archive.h"
#include "framework/collections.h"
#include "framework/cstring.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/ole_variant.h"
#include "framework/window.h"
#include "platform/core/automation.h"
#include "platform/core/error_codes.h"
#include "platform/core/win_types.h"

#endif  // ORV_FRAMEWORK_AFX_H_
