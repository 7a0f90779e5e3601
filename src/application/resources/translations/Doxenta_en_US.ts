<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MenuBar</name>
    <message>
        <source>EditMenu</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>SignatureMenu</source>
        <translation>Signature</translation>
    </message>
</context>
<context>
    <name>ApplicationWindow</name>
    <message>
        <source>New tab</source>
        <translation>New tab</translation>
    </message>
</context>
<context>
    <name>TabBar</name>
    <message>
        <source>New tab</source>
        <translation>New tab</translation>
    </message>
    <message>
        <source>New tab (%1)</source>
        <translation>New tab (%1)</translation>
    </message>
</context>
<context>
    <name>SaveDialog</name>
    <message>
        <source>Are you sure you want to save changes?</source>
        <translation>Are you sure you want to save changes?</translation>
    </message>
    <message>
        <source>Are you sure you want to overwrite the existing file?</source>
        <translation>Are you sure you want to overwrite the existing file?</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>PasswordDialog</name>
    <message>
        <source> is protected.</source>
        <translation> is protected.</translation>
    </message>
    <message>
        <source>Enter a password to open document</source>
        <translation>Enter a password to open document</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>PresentationWindow</name>
    <message>
        <source>Rotate page left</source>
        <translation>Rotate page left</translation>
    </message>
    <message>
        <source>Rotate page right</source>
        <translation>Rotate page right</translation>
    </message>
    <message>
        <source>Go to previous page</source>
        <translation>Go to previous page</translation>
    </message>
    <message>
        <source>Go to next page</source>
        <translation>Go to next page</translation>
    </message>
    <message>
        <source>Exit presentation mode</source>
        <translation>Exit presentation mode</translation>
    </message>
</context>
</TS>
