# Compile settings shared by every target of the project.
add_library(marvolin_common_cfg INTERFACE)
target_compile_features(marvolin_common_cfg INTERFACE cxx_std_20)
target_compile_options(marvolin_common_cfg INTERFACE -Wall -Wextra -Wshadow -Wconversion -Wold-style-cast
  -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough)
if(MARVOLIN_WERROR)
  target_compile_options(marvolin_common_cfg INTERFACE -Werror)
endif()
target_compile_definitions(marvolin_common_cfg INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_KEYWORDS
  QT_NO_URL_CAST_FROM_STRING)
target_include_directories(marvolin_common_cfg INTERFACE ${PROJECT_SOURCE_DIR})
# For clangd and clang-tidy.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON CACHE BOOL "" FORCE)
if(MARVOLIN_SANITIZE_THREAD)
  # Asio fences are fine; ThreadSanitizer only cannot model them. -O1 halves the tests' time and keeps the stacks;
  # at -O1 GCC takes moved-from std::optional<QString> for uninitialised, which the -O0 builds do not.
  target_compile_options(marvolin_common_cfg INTERFACE -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan -O1
    -Wno-maybe-uninitialized)
  target_link_options(marvolin_common_cfg INTERFACE -fsanitize=thread)
endif()
if(MARVOLIN_SANITIZE)
  target_compile_options(marvolin_common_cfg INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(marvolin_common_cfg INTERFACE -fsanitize=address,undefined)
endif()
