#pragma once

#include "host/values/Filename.h"

namespace kvhost {

class BaseBitmap;
class PluginResources;

// The module's own resources, kept by the kit of each module (names ours). Called on the host's
// main thread.

// The module's folder: the folder the host was told to answer (HostFacts::setPluginFolder), else
// the folder of the module's own file.
Filename GetPluginFolder();

// Reads the module's resources from the "res" folder of its plug-in folder (PluginResources'
// forms) and hands the description and dialog resources to the host (ResourceRegistry). The
// plug-in calls it when the host sends the resource message. False (the reason logged, the module
// left with the resources it had) when a file is missing or malformed.
Bool InitialisePluginResources();
// A string resource of the module; the empty text for an id it lacks or before the resources were
// read.
String LoadResourceString(Int32 id);
// The image file of that name in the module's "res" folder loaded into a new bitmap (BaseBitmap's
// Init, first frame); none when there is no such file or it does not load (the reason logged). The
// scale is taken and not used: the bitmap has the image's own size. The caller owns it.
BaseBitmap* LoadResourceBitmap(const Filename& fileName, Float scale = 1.0);
// The module's resources as read; none before.
const PluginResources* GetPluginResources();
// Withdraws the module's resources from the host and forgets them (the kit's end does it).
void ReleasePluginResources();

}  // namespace kvhost
