#pragma once

#include "platform/foundation/dispatch/OperationQueue.h"

// The one background queue of the process: no name, the default number of concurrent operations.
// Imports, downloads, document upgrades and publishing put their work here. Created on first use
// (concurrent first calls get the same queue) and kept for the whole run. The application
// delegate's sharedOperationQueue hands out this queue.
platform::OperationQueue& BRSharedOperationQueue();
