# Fails when a folder of the program includes a folder its layer may not reach: one that lies
# above it or beside it. The linker sees only calls; this also sees headers used for constants.
# Run: cmake -DSOURCE_DIR=<repo> -P layering.cmake
cmake_minimum_required(VERSION 3.21)
set(below_platform_core "")
set(below_platform_report "")
set(below_platform_xml platform/core)
set(below_platform_widgets platform/core platform/report)
set(below_update "")
# The data module builds the updater from its settings, hence update below data; it brings an
# older database up to date at connect, hence db.
set(below_data update db platform/core platform/xml)
set(below_dialogs data update db platform/core platform/report platform/xml platform/widgets)
set(below_grid ${below_dialogs})
set(below_print ${below_dialogs})
set(below_app dialogs grid print ${below_dialogs})
set(below_db platform/core)
set(below_tools update data platform/core platform/xml)

set(violations "")
foreach(folder platform/core platform/report platform/xml platform/widgets update data dialogs grid
               print app db tools)
  string(REPLACE "/" "_" key ${folder})
  set(allowed ${folder} ${below_${key}})
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include \"[^\"]+/[^\"/]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"(.+)/[^/\"]+\".*" "\\1" target "${line}")
      if(NOT target IN_LIST allowed)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        string(APPEND violations "  ${name}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes against the layering:\n${violations}")
endif()
