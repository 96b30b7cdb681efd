/*
 * Gives out the handler for the AI part of a saved game.
 */
#pragma once
class ISaveRestoreBlockHandler;
ISaveRestoreBlockHandler* GetAIBlockHandler();
