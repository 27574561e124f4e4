/*
 * Runs Registration::install, then returns Startup::Main's result as the exit code.
 */
#include "Registration.h"
#include "shell/Startup.h"

int main(int argc, char* argv[])
{
    Registration::install();
    return Startup::Main(argc, argv);
}
