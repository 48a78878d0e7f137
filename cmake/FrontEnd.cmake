# The front end is built into dist/ and every file there is compressed into a
# generated C++ table. Nothing in that table is written by hand.

set(QB_WEB_DIR "${CMAKE_SOURCE_DIR}/web")
set(QB_DIST_DIR "${CMAKE_SOURCE_DIR}/dist")
set(QB_FRONT_END_STAMP "")

if(QB_WEB_BUILD)
  find_program(QB_NPM npm REQUIRED)
  file(GLOB_RECURSE QB_WEB_SOURCES CONFIGURE_DEPENDS
    "${QB_WEB_DIR}/*.ts" "${QB_WEB_DIR}/*.tsx" "${QB_WEB_DIR}/*.css" "${QB_WEB_DIR}/*.html"
    "${QB_WEB_DIR}/*.json" "${QB_WEB_DIR}/*.svg" "${QB_WEB_DIR}/*.png" "${QB_WEB_DIR}/*.js"
    "${QB_WEB_DIR}/*.woff2" "${QB_WEB_DIR}/*.woff" "${QB_WEB_DIR}/*.ttf")
  list(FILTER QB_WEB_SOURCES EXCLUDE REGEX "/node_modules/|/test-results/|\\.test\\.tsx?$|\\.e2e\\.ts$")
endif()

# qb_front_end_build(<stamp variable> OUT_DIR <dir> ACCOUNT_BASE_URL <origin> [DEPENDS ...])
# Builds the front end into <dir> with the build settings of this configuration, except the
# account origin given; sets <stamp variable> to the file that stands for the finished build.
function(qb_front_end_build stamp_var)
  cmake_parse_arguments(ARG "" "OUT_DIR;ACCOUNT_BASE_URL" "DEPENDS" ${ARGN})
  file(RELATIVE_PATH name "${CMAKE_SOURCE_DIR}" "${ARG_OUT_DIR}")
  string(MAKE_C_IDENTIFIER "${name}" name)
  set(stamp "${CMAKE_BINARY_DIR}/front_end_${name}.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}"
      "-DWEB_DIR=${QB_WEB_DIR}"
      "-DNPM=${QB_NPM}"
      "-DOUT_DIR=${ARG_OUT_DIR}"
      "-DACCOUNT_BASE_URL=${ARG_ACCOUNT_BASE_URL}"
      "-DVIDEO_EMBED_HOST=${VIDEO_EMBED_HOST}"
      "-DVIDEO_PLAYER_HOST=${VIDEO_PLAYER_HOST}"
      "-DGOOGLE_CLIENT_ID=${GOOGLE_CLIENT_ID}"
      "-DGOOGLE_API_ORIGIN=${GOOGLE_API_ORIGIN}"
      "-DGOOGLE_ACCOUNTS_ORIGIN=${GOOGLE_ACCOUNTS_ORIGIN}"
      -P "${CMAKE_SOURCE_DIR}/cmake/WebBuild.cmake"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${QB_WEB_SOURCES} "${CMAKE_SOURCE_DIR}/cmake/WebBuild.cmake" ${ARG_DEPENDS}
    WORKING_DIRECTORY "${QB_WEB_DIR}"
    COMMENT "Building the front end into ${ARG_OUT_DIR}"
    USES_TERMINAL
    VERBATIM)
  set(${stamp_var} "${stamp}" PARENT_SCOPE)
endfunction()

if(QB_WEB_BUILD)
  qb_front_end_build(QB_FRONT_END_STAMP OUT_DIR "${QB_DIST_DIR}" ACCOUNT_BASE_URL "${ACCOUNT_BASE_URL}")
  add_custom_target(qb_front_end DEPENDS "${QB_FRONT_END_STAMP}")
endif()

# qb_account_origin(<library> <origin>)
# Makes a static library whose one function, qb::build::account_base_url(), gives <origin>. Each
# embedded front end links the one its pages were built for, so the page, its content security
# policy and the native sign-in always name the same service.
function(qb_account_origin library origin)
  set(ACCOUNT_ORIGIN "${origin}")
  set(out "${QB_GENERATED_DIR}/${library}.cpp")
  configure_file("${CMAKE_SOURCE_DIR}/config/account_origin.cpp.in" "${out}" @ONLY)
  add_library(${library} STATIC "${out}")
  target_include_directories(${library} PRIVATE "${CMAKE_SOURCE_DIR}/config")
endfunction()

# qb_embed_table(<library> INPUT_DIR <dir> FUNCTION <name> [DEPENDS ...])
# Makes a static library whose one function, qb::generated::<name>(), returns
# the tables of every file under <dir>: Brotli streams, script hashes and the
# per-page hash lists.
function(qb_embed_table library)
  cmake_parse_arguments(ARG "" "INPUT_DIR;FUNCTION" "DEPENDS" ${ARGN})
  set(out "${QB_GENERATED_DIR}/${library}.cpp")
  # With the web build the stamp stands for dist/ (Vite empties and refills it,
  # so its files cannot be listed as inputs); without it the files themselves
  # are watched, so a dist/ built by hand is picked up.
  set(inputs "")
  if(NOT ARG_DEPENDS)
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${ARG_INPUT_DIR}/*")
  endif()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND qb_embed_gen "${ARG_INPUT_DIR}" "${out}" "${ARG_FUNCTION}"
    DEPENDS qb_embed_gen ${inputs} ${ARG_DEPENDS}
    COMMENT "Embedding ${ARG_INPUT_DIR}"
    VERBATIM)
  add_library(${library} STATIC "${out}")
  target_link_libraries(${library} PUBLIC qb_app)
endfunction()
