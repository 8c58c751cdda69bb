# Sourced by the CI scripts. cpu_seconds prints the CPU time (user and system, whole seconds) that
# the script's child processes which have ended so far took. Beside a stage's wall-clock time it
# shows how much of the machine the stage had: on a machine busy with other work the wall-clock
# time alone says little about what a stage costs.
cpu_seconds()
{
    awk -v tick="$(getconf CLK_TCK)" '{ printf "%d\n", ($16 + $17) / tick }' "/proc/$$/stat"
}
