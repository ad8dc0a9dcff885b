#include "BRFramework/BRSharedOperationQueue.h"

platform::OperationQueue& BRSharedOperationQueue()
{
    // The initialisation of a function-local static runs once under the compiler's lock. Never
    // destroyed: operations may still be running while static objects are torn down at exit.
    static platform::OperationQueue* const queue = new platform::OperationQueue();
    return *queue;
}
