// Shared main of the test programs: runs a child case when asked to,
// GoogleTest otherwise.
#include "ChildProcess.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    int childExitCode = 0;
    if (RunChildCaseFromCommandLine(argc, argv, &childExitCode))
    {
        return childExitCode;
    }
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
