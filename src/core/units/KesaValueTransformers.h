#pragma once

// Registers every value transformer class of the application under its class name (for
// platform::ValueTransformer::makeWithClassName) and the archivable ones (the percent and duration
// families) with the archive class registry. Call before interface descriptions or archives that
// name transformers are read; repeated calls are free.
void registerValueTransformerClasses();
