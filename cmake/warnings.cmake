# The warnings of the project's own targets: every library and program
# defined in this source tree, wherever it was added, but not GoogleTest,
# which a cross build adds from Debian's sources. With TRESKAVINE_WERROR they
# are errors. Included by the top level after every folder has been added.
function(treskavine_own_targets directory result)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${child}" NORMALIZE inside)
    if(inside)
      treskavine_own_targets(${child} child_targets)
      list(APPEND targets ${child_targets})
    endif()
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

set(treskavine_warning_options -Wall -Wextra -Wpedantic)
if(TRESKAVINE_WERROR)
  list(APPEND treskavine_warning_options -Werror)
endif()
treskavine_own_targets(${PROJECT_SOURCE_DIR} treskavine_targets)
foreach(target ${treskavine_targets})
  get_target_property(type ${target} TYPE)
  if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    target_compile_options(${target} PRIVATE ${treskavine_warning_options})
  endif()
endforeach()
