/* An example skin for Tessaline: a Qt style sheet. Copy this folder x (with o.cjs in it) into
   Tessaline's program folder, beside the executable, and start Tessaline again. */

Form1 {
    background-color: #e8f1f2;
}

QGroupBox {
    background-color: #e8f1f2;
    border: 1px solid #7a9ea3;
    border-radius: 6px;
    margin-top: 9px;
}

QGroupBox::title {
    subcontrol-origin: margin;
    left: 8px;
    padding: 0 3px;
    color: #1b625a;
}

QRadioButton {
    background-color: transparent;
}

QPushButton {
    color: #ffffff;
    background-color: #2a9d8f;
    border: 1px solid #1b625a;
    border-radius: 5px;
}

QPushButton:hover {
    background-color: #32b3a3;
}

QPushButton:pressed {
    background-color: #1b625a;
}

QTreeWidget {
    background-color: #ffffff;
    alternate-background-color: #f3f8f8;
    border: 1px solid #7a9ea3;
}

QProgressBar {
    border: 1px solid #7a9ea3;
    border-radius: 4px;
    background-color: #ffffff;
    text-align: center;
}

QProgressBar::chunk {
    background-color: #8fd3c8;
}
