#pragma once
// What a notice to the user is: it picks the notice's icon. Raised by the
// children's handlers and the model, shown by the dialogs.

enum class NoticeKind { Error = 0, Info = 1, Warning = 2 };
