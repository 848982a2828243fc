#pragma once
// Animations and transitions: the animation objects of transitions and
// key-frame animations with their easing, and the registration point of the
// animation thread.

#include "htmlani/animation.h"
#include "htmlani/animationthread.h"
