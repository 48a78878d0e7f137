# Runs in script mode: installs the front end's packages only when they are
# missing or older than the lock file, then builds the front end into OUT_DIR.

set(marker "${WEB_DIR}/node_modules/.package-lock.json")
set(install FALSE)
if(NOT EXISTS "${marker}")
  set(install TRUE)
else()
  file(TIMESTAMP "${marker}" installed_at "%s" UTC)
  file(TIMESTAMP "${WEB_DIR}/package-lock.json" locked_at "%s" UTC)
  if(locked_at GREATER installed_at)
    set(install TRUE)
  endif()
endif()

if(install)
  message(STATUS "npm ci in ${WEB_DIR}")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund
    WORKING_DIRECTORY "${WEB_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed (${rc})")
  endif()
endif()

set(ENV{VITE_ACCOUNT_BASE_URL} "${ACCOUNT_BASE_URL}")
set(ENV{VITE_VIDEO_EMBED_HOST} "${VIDEO_EMBED_HOST}")
set(ENV{VITE_VIDEO_PLAYER_HOST} "${VIDEO_PLAYER_HOST}")
set(ENV{VITE_GOOGLE_CLIENT_ID} "${GOOGLE_CLIENT_ID}")
set(ENV{VITE_GOOGLE_API_ORIGIN} "${GOOGLE_API_ORIGIN}")
set(ENV{VITE_GOOGLE_ACCOUNTS_ORIGIN} "${GOOGLE_ACCOUNTS_ORIGIN}")
execute_process(COMMAND "${NPM}" run build -- --outDir "${OUT_DIR}" --emptyOutDir
  WORKING_DIRECTORY "${WEB_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the front-end build failed (${rc})")
endif()
