// result.h -- the result scene and the ranking update after a play.
#pragma once

void ResultInit();  // scene 40
void ResultStep();  // scene 41
