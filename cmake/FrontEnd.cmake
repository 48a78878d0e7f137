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

  set(QB_FRONT_END_STAMP "${CMAKE_BINARY_DIR}/front_end.stamp")
  add_custom_command(
    OUTPUT "${QB_FRONT_END_STAMP}"
    COMMAND "${CMAKE_COMMAND}"
      "-DWEB_DIR=${QB_WEB_DIR}"
      "-DNPM=${QB_NPM}"
      "-DACCOUNT_BASE_URL=${ACCOUNT_BASE_URL}"
      "-DVIDEO_EMBED_HOST=${VIDEO_EMBED_HOST}"
      "-DVIDEO_PLAYER_HOST=${VIDEO_PLAYER_HOST}"
      "-DGOOGLE_CLIENT_ID=${GOOGLE_CLIENT_ID}"
      "-DGOOGLE_API_ORIGIN=${GOOGLE_API_ORIGIN}"
      "-DGOOGLE_ACCOUNTS_ORIGIN=${GOOGLE_ACCOUNTS_ORIGIN}"
      -P "${CMAKE_SOURCE_DIR}/cmake/WebBuild.cmake"
    COMMAND "${CMAKE_COMMAND}" -E touch "${QB_FRONT_END_STAMP}"
    DEPENDS ${QB_WEB_SOURCES} "${CMAKE_SOURCE_DIR}/cmake/WebBuild.cmake"
    WORKING_DIRECTORY "${QB_WEB_DIR}"
    COMMENT "Building the front end into dist/"
    USES_TERMINAL
    VERBATIM)
  add_custom_target(qb_front_end DEPENDS "${QB_FRONT_END_STAMP}")
endif()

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
