# The installed tree (cmake --install <build> --prefix <prefix>):
#   lib/                    the libraries, the component modules, the batch module
#   lib/drx_modules.dict    the module dictionary, naming the installed modules
#   lib/cmake/BLX/          the CMake package: find_package(BLX) gives the
#                           imported targets BLX::<library> and the variables
#                           BLX_MODULE_DICTIONARY and BLX_RESOURCE_PATH
#   include/blx/<library>/  each library's headers (and identifier tables)
#   share/blx/resources/    the message catalogues
#   bin/                    drxbatch, drxsession
# A program built against the package sets DRX_MODULE_DICTIONARY and
# DRX_RESOURCE_PATH to those two variables' values when it runs (the host
# otherwise reads the build tree's). Libraries and tests of tests/ folders are
# not installed.
include(CMakePackageConfigHelpers)

# Called once every folder has been read (the root defers it).
function(blx_install_all)
  get_property(libraries GLOBAL PROPERTY BLX_LIBRARY_TARGETS)
  get_property(modules GLOBAL PROPERTY BLX_MODULE_TARGETS)
  set(exported "")
  foreach(target IN LISTS libraries)
    get_target_property(dir ${target} SOURCE_DIR)
    if(dir MATCHES "/tests(/|$)")
      continue()
    endif()
    list(APPEND exported ${target})
    # The headers of every include folder the library gives its users.
    get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(include IN LISTS includes)
      if(include MATCHES "^\\$<BUILD_INTERFACE:(.*)>$")
        set(include ${CMAKE_MATCH_1})
      endif()
      if(include MATCHES "^\\$<" OR NOT IS_DIRECTORY "${include}")
        continue()
      endif()
      file(GLOB headers "${include}/*.h" "${include}/*.def")
      if(headers)
        install(FILES ${headers} DESTINATION include/blx/${target})
      endif()
    endforeach()
    target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:include/blx/${target}>)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endforeach()
  install(TARGETS ${exported} EXPORT BLXTargets LIBRARY DESTINATION lib ARCHIVE DESTINATION lib)
  install(EXPORT BLXTargets NAMESPACE BLX:: DESTINATION lib/cmake/BLX)

  # The component modules and the dictionary that names them where they are installed.
  set(installed_modules "")
  foreach(target IN LISTS modules)
    get_target_property(dir ${target} SOURCE_DIR)
    if(NOT dir MATCHES "/tests(/|$)")
      list(APPEND installed_modules ${target})
    endif()
  endforeach()
  set_target_properties(${installed_modules} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${installed_modules} LIBRARY DESTINATION lib)
  get_property(entries GLOBAL PROPERTY BLX_MODULES)
  set(lines "")
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 id)
    if(target IN_LIST installed_modules)
      get_property(text GLOBAL PROPERTY BLX_GUID_${id})
      string(TOUPPER "${text}" text)
      string(APPEND lines "${text} \${CMAKE_INSTALL_PREFIX}/lib/$<TARGET_FILE_NAME:${target}>\\n")
    endif()
  endforeach()
  install(CODE "file(WRITE \"\${CMAKE_INSTALL_PREFIX}/lib/drx_modules.dict\" \"${lines}\")")

  if(TARGET BLXExternalIOBatch)
    set_target_properties(BLXExternalIOBatch PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS BLXExternalIOBatch LIBRARY DESTINATION lib)
  endif()
  foreach(program drxbatch drxsession)
    if(TARGET ${program})
      set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
      install(TARGETS ${program} RUNTIME DESTINATION bin)
    endif()
  endforeach()
  install(DIRECTORY ${BLX_RESOURCE_DIR}/ DESTINATION share/blx/resources)

  file(WRITE ${CMAKE_BINARY_DIR}/BLXConfig.cmake [=[
# The BLX package: the imported targets BLX::<library>, and where the installed
# module dictionary and message catalogues are (set DRX_MODULE_DICTIONARY and
# DRX_RESOURCE_PATH to these when a program runs).
include(CMakeFindDependencyMacro)
find_dependency(Eigen3 NO_MODULE)
include("${CMAKE_CURRENT_LIST_DIR}/BLXTargets.cmake")
get_filename_component(BLX_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(BLX_MODULE_DICTIONARY "${BLX_PREFIX}/lib/drx_modules.dict")
set(BLX_RESOURCE_PATH "${BLX_PREFIX}/share/blx/resources")
]=])
  install(FILES ${CMAKE_BINARY_DIR}/BLXConfig.cmake DESTINATION lib/cmake/BLX)
endfunction()
