#pragma once
// Animations and transitions: the animation objects of transitions and
// key-frame animations with their easing, and the base of the animation
// thread with the process's instance.

#include "htmlani/animation.h"
#include "htmlani/animationthread.h"
