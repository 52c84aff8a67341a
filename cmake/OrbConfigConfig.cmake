# find_package(OrbConfig) gives the imported target OrbConfig::config: the configuration
# library with its one header, <config/configuration.h>.
include(${CMAKE_CURRENT_LIST_DIR}/OrbConfigTargets.cmake)

# The static library is C++ inside: programs that use it, even those written in C, are linked
# by the C++ compiler, which brings the C++ runtime along.
get_target_property(orbconfig_type OrbConfig::config TYPE)
if(orbconfig_type STREQUAL "STATIC_LIBRARY")
  enable_language(CXX)
endif()
