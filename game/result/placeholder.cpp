// placeholder.cpp -- stands in for the result scene until it lands.
#include "result/result.h"

void ResultInit() {}
void ResultStep() {}
