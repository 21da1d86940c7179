#pragma once

namespace platform {

// Registers, once per process, what the binding names mean for the object model's own classes:
//   View             "hidden"        hidden when the value is true or a number other than 0
//   Control          "enabled"       enabled likewise (none: disabled)
//   Control          "value"         the objectValue (a property-list value; none clears it);
//                                    two-way: a user's change is written back
//   Button           "value"         the state: on for true or a number other than 0; two-way,
//                                    written back as a Boolean
//   Button, ImageView "image"        the image (a reference to an Image; none clears it)
//   TableColumn      "value"         the column's row values (see TableContentBinding); a value
//                                    transformer applies to each row's value
//   ArrayController  "contentArray"  the content (an array; anything else empties it)
// Binding calls it before it first looks an adapter up; adapters registered later take precedence.
void registerStandardBindingAdapters();

}
