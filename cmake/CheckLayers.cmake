# The layers of src/, lowest first. A file may include only from its own layer
# and the layers below it; logic never includes Qt Widgets. Run at every build
# (the target check_layers), so an include upwards fails the build with the
# file and the include named.
#
#   data        the services and the toolkit
#   station     the signed-in station: context, session, caches, settings
#   logic       orders mall people products retail stock (may use each other)
#   ui          data/ui, station/ui and every subsystem's ui/
#   shell       sign-in, start-up, main window (shell/ui), and app/
#
# Within ui, a subsystem's windows do not include another subsystem's
# windows: a window that several subsystems open (the base-data window and
# its pickers, a list view they share) sits in station/ui, and each
# subsystem plugs its own part into it. Only the shell hosts them all.
#
# Usage: cmake -DSRC=<src folder> -P CheckLayers.cmake

cmake_minimum_required(VERSION 3.25)
get_filename_component(SRC "${SRC}" ABSOLUTE)
set(LOGIC orders mall people products retail stock)

function(rank_of path out)
  string(REGEX MATCH "^([a-z_]+)(/ui)?" m "${path}")
  set(sub "${CMAKE_MATCH_1}")
  set(ui "${CMAKE_MATCH_2}")
  if(sub STREQUAL "shell" OR sub STREQUAL "app")
    set(r 5)
  elseif(ui)
    set(r 4)
  elseif(sub STREQUAL "data")
    set(r 1)
  elseif(sub STREQUAL "station")
    set(r 2)
  elseif(sub IN_LIST LOGIC)
    set(r 3)
  else()
    set(r 0)
  endif()
  set(${out} ${r} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
set(faults "")
foreach(f IN LISTS files)
  rank_of("${f}" own)
  string(REGEX MATCH "^([a-z_]+)(/ui)?" m "${f}")
  set(ownSub "${CMAKE_MATCH_1}")
  file(STRINGS "${SRC}/${f}" includes REGEX "^#include [<\"]")
  foreach(line IN LISTS includes)
    if(line MATCHES "^#include \"([a-z_]+/[^\"]*)\"")
      set(target "${CMAKE_MATCH_1}")
      rank_of("${target}" theirs)
      string(REGEX MATCH "^([a-z_]+)(/ui)?" m "${target}")
      set(theirSub "${CMAKE_MATCH_1}")
      # The shared ui parts (data/ui, station/ui) sit below the subsystems' ui.
      set(upward FALSE)
      if(theirs GREATER own)
        set(upward TRUE)
      elseif(own EQUAL 4 AND theirs EQUAL 4 AND (ownSub STREQUAL "data" OR ownSub STREQUAL "station")
             AND NOT (theirSub STREQUAL "data" OR theirSub STREQUAL "station"))
        set(upward TRUE)
      endif()
      # One subsystem's ui/ beside another's: shared windows go through station/ui.
      set(sideways FALSE)
      if(own EQUAL 4 AND theirs EQUAL 4 AND ownSub IN_LIST LOGIC AND theirSub IN_LIST LOGIC
         AND NOT ownSub STREQUAL theirSub)
        set(sideways TRUE)
      endif()
      if(upward)
        string(APPEND faults "  ${f}: ${line}\n")
      elseif(sideways)
        string(APPEND faults "  ${f}: ${line} (another subsystem's windows: share through station/ui)\n")
      endif()
    elseif(own LESS 4 AND line MATCHES "^#include <Q(Widget|Dialog|Label|PushButton|MainWindow|Application|Menu|Action|MessageBox|LineEdit|TableView)")
      string(APPEND faults "  ${f}: ${line} (logic without Qt Widgets)\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "A lower layer includes a higher one, or a subsystem's ui another's:\n${faults}"
                      "Layers, lowest first: data, station, logic (orders mall people products retail stock), ui, shell.\n"
                      "A window that several subsystems use goes into station/ui.")
endif()
