// vantok FILE...: cuts each container into its 24 piece files.
#include "process.h"
#include "run.h"
#include "tool.h"

int main(int argc, char** argv) {
    return vantok::runTool([argc, argv] { return vantok::startProcess(argc, argv); },
                           vantok::runArguments);
}
