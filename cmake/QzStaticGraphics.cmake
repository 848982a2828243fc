# Programs started afresh for every job, like the command-line renderer, set
# their QZ_STATIC_GRAPHICS property: they then take cairo with pixman,
# fontconfig with expat, libdeflate and libjpeg from the distribution's
# static archives. Most of such a program's start is the dynamic loader
# mapping and relocating shared libraries, and the shared cairo alone brings
# ten of them for X11 and XCB, which a program that draws into memory never
# calls; the archives bring only the objects the program uses.
#
# Only for programs that link no toolkit: GTK hands its own cairo contexts
# to our drawing code, and two copies of cairo in one process must not meet.
# FreeType, HarfBuzz and ICU stay shared: HarfBuzz's shared library links
# FreeType, so a static FreeType would be a second copy holding the faces.

# qz_static_alternative(<imported target> REPLACES <lib>... ARCHIVES <lib>...):
# in programs with QZ_STATIC_GRAPHICS, the target's shared lib<REPLACES>.so
# items give way to the lib<ARCHIVES>.a archives. Where an archive is not
# installed the target stays shared for every program.
function(qz_static_alternative target)
  cmake_parse_arguments(S "" "" "REPLACES;ARCHIVES" ${ARGN})
  set(archives)
  foreach(name ${S_ARCHIVES})
    find_library(QZ_ARCHIVE_${name} NAMES lib${name}.a)
    if(NOT QZ_ARCHIVE_${name})
      message(STATUS "lib${name}.a not found: ${target} stays shared in every program")
      return()
    endif()
    list(APPEND archives ${QZ_ARCHIVE_${name}})
  endforeach()
  set(static "$<BOOL:$<TARGET_PROPERTY:QZ_STATIC_GRAPHICS>>")
  get_target_property(shared ${target} INTERFACE_LINK_LIBRARIES)
  set(items)
  foreach(item ${shared})
    get_filename_component(file "${item}" NAME)
    set(replaced FALSE)
    foreach(name ${S_REPLACES})
      if(file MATCHES "^lib${name}\\.so" OR item STREQUAL name)
        set(replaced TRUE)
      endif()
    endforeach()
    if(NOT replaced)
      list(APPEND items "${item}")
      continue()
    endif()
    # The archives where the shared library stood: the libraries they call
    # come after them, as the linker wants.
    list(APPEND items "$<$<NOT:${static}>:${item}>")
    foreach(archive ${archives})
      list(APPEND items "$<${static}:${archive}>")
    endforeach()
    set(archives)
  endforeach()
  set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES ${items})
endfunction()

qz_static_alternative(PkgConfig::CAIRO REPLACES cairo ARCHIVES cairo pixman-1)
qz_static_alternative(PkgConfig::FONTCONFIG REPLACES fontconfig ARCHIVES fontconfig expat)
qz_static_alternative(PkgConfig::DEFLATE REPLACES deflate ARCHIVES deflate)
qz_static_alternative(PkgConfig::JPEG REPLACES jpeg ARCHIVES jpeg)
