/*
 * Defines the three constant avatar descriptions, each built from a base avatar file, an animation
 * kit file and five numbers.
 */
#include "Agnostic/Model/AvatarPreset.h"

const AvatarVisualRecord AvatarPreset::Guy1(u"Guy1", u"Database/Avatar/BaseAvatar/ChM_GMR_BaseAvatar0002.xml",
                                            u"Database/animation/Kit/male/Kit_GMR_ChM_AtP0000.xml", 0, 0, 0, 0, 0);
// Shares Guy1's base avatar file; besides the name, the animation kit and the five numbers set the
// two apart.
const AvatarVisualRecord AvatarPreset::Guy2(u"Guy2", u"Database/Avatar/BaseAvatar/ChM_GMR_BaseAvatar0002.xml",
                                            u"Database/animation/Kit/male/Kit_GMR_ChM_AtN0000.xml", 2, 1, 1, 1, 1);
const AvatarVisualRecord AvatarPreset::Girl1(u"Girl1", u"Database/Avatar/BaseAvatar/ChF_GMR_BaseAvatar0002.xml",
                                             u"Database/animation/Kit/female/Kit_GMR_ChF_AtP0000.xml", 0, 0, 0, 0, 0);
