// vantok FILE...: cuts each container into its 24 piece files.
#include "commands/vantok/run.h"
#include "core/tool.h"

int main(int argc, char** argv) { return vantok::runTool(argc, argv, vantok::runArguments); }
