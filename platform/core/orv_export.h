// Export macros of the three shared libraries.
//
// Every target compiles with hidden visibility; a declaration marked with its
// layer's macro is exported from that layer's shared library. Component sources
// are compiled with ORV_BUILDING_<LAYER> defined, which is informational only:
// on ELF the same attribute serves both the definition and its users.
#ifndef ORV_PLATFORM_CORE_ORV_EXPORT_H_
#define ORV_PLATFORM_CORE_ORV_EXPORT_H_

#define ORV_EXPORT __attribute__((visibility("default")))

#define ORV_PLATFORM_API ORV_EXPORT
#define ORV_FRAMEWORK_API ORV_EXPORT
#define ORV_UTILITY_API ORV_EXPORT

#endif  // ORV_PLATFORM_CORE_ORV_EXPORT_H_
