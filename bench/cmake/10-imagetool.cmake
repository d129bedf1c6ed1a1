# vonu-imagetool: runs one imaging operation on an image file and prints the
# result as plain text, optionally timed. Not installed. Every
# imagetool/cmd_*.cpp brings its own subcommands.
file(GLOB VONU_IMAGETOOL_COMMANDS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/imagetool/cmd_*.cpp)
add_executable(vonu-imagetool
    ${CMAKE_CURRENT_SOURCE_DIR}/imagetool/main.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/imagetool/Subcommand.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/imagetool/ToolSupport.cpp
    ${VONU_IMAGETOOL_COMMANDS}
)
target_include_directories(vonu-imagetool PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/imagetool)
target_link_libraries(vonu-imagetool PRIVATE vonu_imaging Qt5::Core Qt5::Gui)
