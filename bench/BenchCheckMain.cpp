// The entry point of bench_check, the benchmarks compiled and linked as one program to check their
// code (BR_BENCH_CHECK_ONLY, CI). It is not run: each benchmark program runs its own file's
// benchmarks, and here every file's would be registered at once.
int main()
{
    return 0;
}
