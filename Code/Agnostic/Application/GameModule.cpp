/*
 * Defines the defaulted constructor and destructor of the hook-publishing module base.
 */
#include "Agnostic/Application/GameModule.h"

GameModule::GameModule() = default;

GameModule::~GameModule() = default;
