# Runs COMMAND (a list) and fails unless it exits with 0 and its output matches the regular
# expression EXPECT. CTest's own PASS_REGULAR_EXPRESSION would ignore the exit code.
execute_process (COMMAND ${COMMAND} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)

if (NOT result EQUAL 0)
    message (FATAL_ERROR "exit code ${result}: ${errors}")
endif()

if (NOT output MATCHES "${EXPECT}")
    message (FATAL_ERROR "output does not match ${EXPECT}:\n${output}")
endif()
