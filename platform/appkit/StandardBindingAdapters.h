#pragma once

namespace platform {

// Registers, once per process, what the binding names mean for the object model's own classes:
//   ArrayController  "contentArray"  the content (an array; anything else empties it)
// Binding calls it before it first looks an adapter up; adapters registered later take precedence.
void registerStandardBindingAdapters();

}
