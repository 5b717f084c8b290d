# Options every Quillstow target shares: language level, warnings, Qt defines, version numbers.
add_library(quillstow_common_cfg INTERFACE)
target_compile_features(quillstow_common_cfg INTERFACE cxx_std_20)
target_compile_options(quillstow_common_cfg INTERFACE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual)
target_compile_definitions(quillstow_common_cfg INTERFACE
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    QUILLSTOW_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    QUILLSTOW_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    QUILLSTOW_VERSION_RELEASE=${PROJECT_VERSION_PATCH}
    QUILLSTOW_VERSION_BUILD=${PROJECT_VERSION_TWEAK}
    QUILLSTOW_VERSION_TEXT="${PROJECT_VERSION}")
target_include_directories(quillstow_common_cfg INTERFACE ${CMAKE_SOURCE_DIR}/src)
