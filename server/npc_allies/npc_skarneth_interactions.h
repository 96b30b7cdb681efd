#pragma once
// What the Skarneth asks of and does to the creatures it stomps, kicks and
// claws, as interaction ids the creatures answer. The ids are handed out when
// the Skarneth's class registers for a level; until then they are 0, which no
// handler takes for one of these.

// Asked before a stomp: a creature that answers true can be stomped.
extern int g_interactionSkarnethStomp;
// The stomp missed: the creature goes on fighting.
extern int g_interactionSkarnethStompFail;
// The stomp landed on it.
extern int g_interactionSkarnethStompHit;
// Kicked: a creature that answers true is knocked away and killed.
extern int g_interactionSkarnethKick;
// The claw is coming, with the point 30 units ahead of the Skarneth's eyes as data.
extern int g_interactionSkarnethClaw;
