# find_package(OrbConfig) gives the imported target OrbConfig::config: the configuration
# library with its one header, <config/configuration.h>.
include(${CMAKE_CURRENT_LIST_DIR}/OrbConfigTargets.cmake)
