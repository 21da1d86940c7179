#pragma once

namespace platform {

class InterfaceClassRegistry;

// Registers the object model's own classes with a registry (InterfaceClassRegistry::shared() does
// so when it is made), and the activator of constraints between views:
//   View            frame, subviews; properties: the view's own keys (View::setValueForKey)
//   Control         + action (the target must take actions: a Responder)
//   Button, ImageView, TextField, Slider, GridView   + their keys; "image" names an image
//                   (NamedImages) for Button and ImageView
//   TableView       its subviews may be TableColumns, added as columns whose "value" bindings
//                   fill the rows (TableContentBinding); outlets "delegate" (optional)
//   TableColumn     no frame; properties "identifier", "title", "width"
//   Menu            no frame; property "title"; its subviews are its MenuItems, in order
//   MenuItem        no frame; properties "title", "action" (sent along the responder chain),
//                   "keyEquivalent" (one character, or "backspace" / "deleteForward"),
//                   "keyEquivalentModifierMask" (ModifierFlags bits); an action connection sets
//                   target and selector
//   ViewController  owner only; outlet "view" (required)
//   ArrayController no frame; binding "contentArray"
void registerStandardInterfaceClasses(InterfaceClassRegistry&);

}
