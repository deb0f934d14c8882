// editor.h -- KestruneScoreMaker: entry, input, chart model, timeline, files, playback, drawing.
#pragma once

// The editor's entry: kit set-up, the frame loop, shut-down. Returns 0.
int ScoreMakerMain();
